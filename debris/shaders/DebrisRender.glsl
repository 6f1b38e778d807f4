#version 410 core
// The final picture: the effect output with the debris composited in two layers. Pieces
// flying towards the camera (z < -0.05) are drawn in front of the effect, all others
// behind it, where the effect's own alpha hides them. Each piece is shaped, lit,
// blurred and faded by the material's shape and look settings. Drawn on the tiles that
// pieces reach, over the pieces of the tile's set in ascending order.
uniform sampler2D fxTex;     // effect output, premultiplied
uniform sampler2D atlasTex;  // each piece's picture, 12 x 8 tiles
uniform sampler2D s0Tex;     // position xy, velocity xy
uniform sampler2D s1Tex;     // life, gravity, angle, spin
uniform sampler2D s2Tex;     // size, phase seed, spawned flag, life scale
uniform sampler2D s3Tex;     // depth z, depth velocity, tilt, tilt speed
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform float mLife, mStretch, mExpand, mTwinkle, mAdditive, mQuant, mFlutA, mFlutW;
// The material's shape is fixed per program: each shape gets its own build, so that a
// pixel runs only its own shape's code.
const int mShape = DEBRIS_SHAPE;

in vec2 uv;
flat in uvec3 pieces;  // the pieces that can reach this tile, one bit each
out vec4 fragColor;

const vec2 GRID = vec2( 12.0, 8.0 );
const float DCAM = 2.0;                          // camera distance, frame heights
const vec3 KEY = vec3( -0.4472, 0.6202, 0.6202 );  // key light direction
const vec3 VIEW = vec3( 0.0, 0.0, 1.0 );

vec3 unpm( vec4 c, vec3 fallback )
{
	return c.a > 1e-3 ? c.rgb / c.a : fallback;
}

// atan that is defined at the origin.
float satan( float y, float x )
{
	return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x );
}

float h21( vec2 p )
{
	p = fract( p * vec2( 123.34, 456.21 ) );
	p += dot( p, p + 45.32 );
	return fract( p.x * p.y );
}

vec4 atlasAt( vec2 tile, vec2 w )
{
	return texture( atlasTex, ( tile + w ) / GRID );
}

// What the pieces have drawn at this pixel so far, premultiplied.
struct Layers
{
	vec4 front;
	vec4 back;
	vec3 glowFront;
	vec3 glowBack;
	float floorShadow;
};

// Per-pixel values that are the same for every piece.
struct Pixel
{
	vec2 P;          // aspect space
	vec2 centre;     // frame centre, aspect space
	vec3 env;        // light from the surrounding effect
	vec3 floorLight; // the effect's colour on the floor below, for the bounce light
};

// Where piece i appears on screen: its projected centre `cp` and velocity `vP` in aspect
// space, its projected size `sz0` and the reach `ext` beyond which it draws nothing.
struct Projection
{
	float life;
	vec4 s0;
	vec4 s1;
	vec4 s2;
	vec4 s3;
	float persp;
	vec2 cp;
	vec2 vP;
	float spd;
	float sz0;
	float ext;
};

Projection project( int i, Pixel px )
{
	Projection pr;
	pr.s1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
	pr.life = pr.s1.r;
	pr.s0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
	pr.s2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	pr.s3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
	pr.persp = DCAM / max( DCAM + pr.s3.r, 0.35 );  // nearer is bigger
	pr.cp = px.centre + ( vec2( pr.s0.x * aspect, pr.s0.y ) - px.centre ) * pr.persp;
	pr.vP = vec2( pr.s0.z * aspect, pr.s0.w ) * pr.persp;
	pr.spd = length( pr.vP );
	pr.sz0 = pr.s2.r * pr.persp;
	pr.ext = pr.sz0 * ( 1.0 + mStretch * pr.spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + pr.spd * lastDt * 1.5;
	return pr;
}

// The floor contact shadow of piece i, and whether the piece itself can reach the pixel.
bool reaches( int i, Pixel px, inout Layers layers )
{
	Projection pr = project( i, px );
	if( pr.life <= 0.0 ) return false;  // a dead piece neither draws nor casts a shadow
	float hgt = pr.s0.y - 0.03;
	if( uv.y < 0.08 && hgt < 0.2 )
	{
		vec2 sp = vec2( px.P.x - pr.cp.x, ( px.P.y - 0.03 ) * 5.0 );
		layers.floorShadow = max( layers.floorShadow, exp( -dot( sp, sp ) / max( 2.0 * pr.sz0 * pr.sz0, 1e-6 ) )
		                          * exp( -max( hgt, 0.0 ) * 12.0 ) * ( pr.life >= 0.001 ? 1.0 : 0.0 ) * 0.5 );
	}
	return length( px.P - pr.cp ) <= pr.ext;
}

// Draws piece i, which reaches the pixel, into its layer.
void addPiece( int i, Pixel px, inout Layers layers )
{
	Projection pr = project( i, px );
	float life = pr.life;
	vec4 s0 = pr.s0;
	vec4 s2 = pr.s2;
	float z = pr.s3.r;
	float persp = pr.persp;
	vec2 cp = pr.cp;
	vec2 vP = pr.vP;
	float spd = pr.spd;
	float sz0 = pr.sz0;
	vec2 dp0 = px.P - cp;
	float ang = pr.s1.b;

	float age = ( 1.0 - life ) * mLife;
	float ph = s2.g;
	float endB = 1.0 - smoothstep( 0.0, 0.5, life );  // end-of-life blur
	float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );

	vec2 dp = dp0 - vec2( mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;
	// Motion blur over one frame of shutter: squeeze along the direction of travel.
	float blurLen = spd * lastDt * 0.5 / max( sz, 1e-4 );
	if( spd > 1e-4 && mShape != 3 && mShape != 6 )
	{
		vec2 e = vP / spd;
		dp -= e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
	}
	if( mQuant > 0.5 )
	{
		float q = max( sz, 0.004 );
		dp = px.P - ( floor( cp / q ) + 0.5 ) * q;
	}

	float tilt = pr.s3.b;
	if( mFlutW > 0.0 )
	{
		ang += 0.7 * sin( mFlutW * age + ph * 1.3 );
		tilt += 0.9 * sin( mFlutW * 0.7 * age + ph );
	}
	float ct = cos( tilt );
	float fore = max( abs( ct ), mShape == 2 ? 0.38 : 0.2 );  // foreshortening
	float ca = cos( ang );
	float sa = sin( ang );
	vec2 l = vec2( ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y ) / sz;
	vec2 lf = vec2( l.x / fore, l.y );
	vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
	float dif = abs( dot( n, KEY ) );
	float backside = ct < 0.0 ? 0.62 : 1.0;

	// Digital pieces blink: off in some 1/15-second steps.
	if( mShape == 8 && h21( vec2( float( i ), floor( ptime * 15.0 ) ) ) < 0.18 ) return;

	// The piece's picture: one atlas sample, where its shape looks.
	vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
	vec2 lq = dp / sz;  // the unrotated square of the digital shape
	vec2 w = vec2( 0.5 );
	if( mShape <= 2 ) w = clamp( lf * 0.5 + 0.5, 0.02, 0.98 );
	else if( mShape == 4 ) w = clamp( l * 0.15 + 0.5, 0.02, 0.98 );
	else if( mShape == 8 ) w = clamp( lq * 0.5 + 0.5, 0.02, 0.98 );
	vec4 picture = atlasAt( tile, w );

	float m = 0.0;
	vec4 pc = vec4( 0.0 );
	float emissive = 0.0;
	float thick = 0.0;
	float r = length( lf );
	if( mShape == 0 )
	{
		// Irregular shard.
		float th = satan( lf.y, lf.x );
		float rr = 0.72 + 0.14 * sin( 3.0 * th + ph ) + 0.08 * sin( 5.0 * th + 1.7 * ph );
		m = 1.0 - smoothstep( rr - 0.06, rr, r );
		thick = smoothstep( rr - 0.12 - ( 1.0 - fore ) * 0.25, rr - 0.04, r ) * 0.35;
		pc = picture;
	}
	else if( mShape == 1 )
	{
		// Polygon of three to five sides whose cut edge catches light.
		float nn = 3.0 + floor( fract( ph * 0.37 ) * 3.0 );
		float th = satan( lf.y, lf.x ) + ph;
		float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
		m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
		thick = smoothstep( 0.82 * rp - 0.1 - ( 1.0 - fore ) * 0.35, 0.82 * rp - 0.02, r );
		pc = picture;
		pc.rgb += 0.3 * thick * pc.a;
	}
	else if( mShape == 2 )
	{
		// Leaf with a midrib.
		float lw = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
		m = ( 1.0 - smoothstep( lw - 0.05, lw, abs( lf.x ) ) ) * ( abs( lf.y ) <= 1.0 ? 1.0 : 0.0 );
		thick = smoothstep( lw - 0.1, lw - 0.02, abs( lf.x ) ) * 0.25;
		pc = picture;
		pc.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
		pc.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -lf.x * lf.x * 90.0 ) * pc.a;
	}
	else if( mShape == 3 )
	{
		// Drop: a small sphere stretched along its travel, with its own highlight.
		vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, -1.0 );
		vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
		q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
		m = 1.0 - smoothstep( 0.85, 1.0, length( q ) );
		vec3 body = unpm( picture, vec3( 0.6 ) );
		vec3 nd = vec3( q * 0.9, sqrt( max( 1.0 - dot( q, q ) * 0.81, 0.0 ) ) );
		float fr = pow( 1.0 - nd.z, 3.0 );
		vec3 col = mix( body * 1.05 + 0.08, px.env + body * 0.6 + 0.25, fr )
		         + pow( max( dot( reflect( -KEY, nd ), VIEW ), 0.0 ), 50.0 ) * 1.6;
		pc = vec4( col, 0.85 + 0.15 * fr );
	}
	else if( mShape == 4 )
	{
		// Cloud of three soft lobes rolling around each other.
		float rot = age * ( 0.6 + 0.4 * fract( ph ) );
		vec2 o1 = vec2( cos( ph + rot ), sin( ph + rot ) ) * 0.45;
		vec2 o2 = vec2( cos( 1.7 * ph - rot ), sin( 1.7 * ph - rot ) ) * 0.4;
		m = ( exp( -dot( l, l ) * 2.2 ) + 0.7 * exp( -dot( l - o1, l - o1 ) * 3.0 )
		    + 0.6 * exp( -dot( l - o2, l - o2 ) * 3.5 ) ) * 0.32;
		pc = vec4( unpm( picture, vec3( 0.5 ) ), 1.0 );
		emissive = mAdditive;
	}
	else if( mShape == 5 )
	{
		// Star glint that twinkles.
		float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + ph * 5.0 );
		m = ( exp( -dot( l, l ) * 14.0 )
		    + ( exp( -abs( l.x ) * 22.0 ) * exp( -l.y * l.y * 1.5 ) + exp( -abs( l.y ) * 22.0 ) * exp( -l.x * l.x * 1.5 ) ) * 0.5 )
		  * mix( 1.0, tw, mTwinkle );
		pc = vec4( mix( unpm( picture, vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6, 1.0 );
		emissive = 1.0;
	}
	else if( mShape == 6 )
	{
		// Streak along the travel, cooling from white through orange to red.
		vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, 1.0 );
		vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
		float len = 1.0 + mStretch * spd * 14.0 + blurLen;
		float along = clamp( q.x / len, -1.0, 0.3 );
		m = exp( -q.y * q.y * 6.0 ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, q.x / len ) )
		  * mix( 1.0, 0.7 + 0.3 * sin( ptime * 30.0 + ph * 7.0 ), mTwinkle );
		float cool = smoothstep( 0.0, 1.0, age / max( mLife, 1e-3 ) );
		vec3 hot = mix( unpm( picture, vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 ) * 1.8;
		pc = vec4( mix( hot, vec3( 1.0, 0.35, 0.08 ), cool * 0.6 ), 1.0 );
		emissive = 1.0;
	}
	else if( mShape == 7 )
	{
		// Grain: a soft disc.
		m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
		pc = vec4( unpm( picture, vec3( 0.7 ) ) * ( 0.8 + 0.4 * h21( vec2( float( i ), 3.0 ) ) ), 1.0 );
	}
	else
	{
		// Pixel square on its grid, not rotated.
		float edge = max( abs( lq.x ), abs( lq.y ) );
		m = edge <= 0.7 ? 1.0 : 0.0;
		thick = edge >= 0.55 ? 0.4 : 0.0;
		pc = picture;
	}

	if( emissive < 0.5 && mShape != 3 )
	{
		vec3 alb = unpm( pc, vec3( 0.5 ) );
		vec3 floorBounce = px.floorLight * 0.25 * exp( -max( s0.y - 0.03, 0.0 ) * 10.0 );
		vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + px.env * alb * 0.45 + floorBounce * alb;
		col = mix( col, col * 0.55, thick );  // the side face is in shade
		bool shiny = mShape == 1 || mShape == 3 || mShape == 8;
		if( shiny ) col += pow( max( dot( reflect( -KEY, n ), VIEW ), 0.0 ), 40.0 ) * 0.8;
		pc = vec4( min( col, vec3( 1.0 ) ) * pc.a, pc.a );
	}
	pc.rgb *= 0.72 + 0.56 * fract( ph * 3.17 );

	if( mShape == 4 ) m /= pow( 1.0 + mExpand * ( 1.0 - life ), 2.0 );  // same mass, bigger area
	if( mShape == 5 ) m += 0.18 / ( 1.0 + dot( l, l ) * 10.0 );        // halo
	float blob = exp( -dot( lf, lf ) * 1.6 ) * 0.85;
	m = mix( m, min( m, blob ) + blob * 0.35, endB ) * ( 1.0 - 0.85 * endB );
	float dof = clamp( abs( z ) * 0.35, 0.0, 0.6 );
	m *= 1.0 - dof * 0.35;
	if( z > 0.0 ) pc.rgb *= 1.0 - clamp( z * 0.18, 0.0, 0.45 );  // far pieces are dimmer
	m *= smoothstep( 0.0, 0.3, life ) / ( 1.0 + blurLen * 0.3 );
	if( m <= 0.001 ) return;

	bool inFront = z < -0.05;
	if( emissive > 0.0 )
	{
		if( inFront ) layers.glowFront += pc.rgb * m * emissive;
		else layers.glowBack += pc.rgb * m * emissive;
		pc *= 1.0 - emissive;
	}
	pc *= m;
	if( inFront ) layers.front = pc + layers.front * ( 1.0 - pc.a );
	else layers.back = pc + layers.back * ( 1.0 - pc.a );
}

// The lowest piece of a set, which it leaves the set.
int takeLowest( inout uvec3 set )
{
	int i;
	if( set.x != 0u ) { i = findLSB( set.x ); set.x &= set.x - 1u; }
	else if( set.y != 0u ) { i = 32 + findLSB( set.y ); set.y &= set.y - 1u; }
	else { i = 64 + findLSB( set.z ); set.z &= set.z - 1u; }
	return i;
}

void main()
{
	vec4 f = texture( fxTex, uv );
	Pixel px;
	px.P = vec2( uv.x * aspect, uv.y );
	px.centre = vec2( aspect * 0.5, 0.5 );
	vec4 envS = texture( fxTex, uv + vec2( 0.05 / aspect, 0.0 ) ) + texture( fxTex, uv - vec2( 0.05 / aspect, 0.0 ) )
	          + texture( fxTex, uv + vec2( 0.0, 0.05 ) ) + texture( fxTex, uv - vec2( 0.0, 0.05 ) );
	px.env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );
	px.floorLight = unpm( texture( fxTex, vec2( uv.x, 0.04 ) ), px.env );

	Layers layers = Layers( vec4( 0.0 ), vec4( 0.0 ), vec3( 0.0 ), vec3( 0.0 ), 0.0 );
	// First the cheap test of every piece of the tile (never an empty set), then the
	// drawing of those that reach this pixel, both in ascending piece order.
	uvec3 left = pieces;
	uvec3 near = uvec3( 0u );
	do
	{
		int i = takeLowest( left );
		if( reaches( i, px, layers ) ) near[i / 32] |= 1u << uint( i % 32 );
	} while( any( notEqual( left, uvec3( 0u ) ) ) );
	while( any( notEqual( near, uvec3( 0u ) ) ) )
	{
		addPiece( takeLowest( near ), px, layers );
	}

	vec3 gb = layers.glowBack;
	vec3 gf = layers.glowFront;
	vec4 gB = vec4( gb, clamp( max( gb.r, max( gb.g, gb.b ) ), 0.0, 1.0 ) );
	vec4 gF = vec4( gf, clamp( max( gf.r, max( gf.g, gf.b ) ), 0.0, 1.0 ) );
	vec4 behind = layers.back + gB * ( 1.0 - layers.back.a );
	behind += vec4( 0.0, 0.0, 0.0, layers.floorShadow ) * ( 1.0 - behind.a );
	vec4 res = f + behind * ( 1.0 - f.a );  // the effect covers the back layer
	vec4 infront = layers.front + gF * ( 1.0 - layers.front.a );
	vec4 o = infront + res * ( 1.0 - infront.a );
	float alpha = clamp( o.a, 0.0, 1.0 );
	fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( alpha ) ), alpha );
}
