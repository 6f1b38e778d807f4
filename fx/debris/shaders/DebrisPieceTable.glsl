#version 410 core
// What the rendering needs of each piece this frame, worked out once per piece instead of
// once per pixel: one texel column per piece, one row per group of values (listed
// below). Every row's draw computes the whole piece and keeps its own row.
//
// A piece's local coordinates are an affine function of the pixel's aspect-space point
// P: the offset dp = P - origin, squeezed along the travel for motion blur, rotated and
// scaled by the piece's size, is l = frame * dp; the shapes drawn along the travel use
// q = travel * dp instead.
uniform sampler2D atlasTex;  // each piece's picture, 12 x 8 tiles
uniform sampler2D s0Tex;     // position xy, velocity xy
uniform sampler2D s1Tex;     // life, gravity, angle, spin
uniform sampler2D s2Tex;     // size, phase seed, spawned flag, life scale
uniform sampler2D s3Tex;     // depth z, depth velocity, tilt, tilt speed
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform int mShape;
uniform float mLife, mStretch, mExpand, mTwinkle, mQuant, mFlutA, mFlutW;

out vec4 fragColor;

const vec2 GRID = vec2( 12.0, 8.0 );
const float DCAM = 2.0;                            // camera distance, frame heights
const vec3 KEY = vec3( -0.4472, 0.6202, 0.6202 );  // key light direction
const vec3 VIEW = vec3( 0.0, 0.0, 1.0 );

// The rows, in order: reach (projected centre xy; how far from it the piece draws, -1
// when it draws nothing this frame; 1 in front of the effect, 0 behind), floor shadow
// (projected centre x, twice the squared size, strength, height), placement (origin xy,
// foreshortening, end blur), frame (2 x 2, column-major), look (diffuse light,
// highlight, floor bounce, colour scale), fade (footprint scale, phase seed, size,
// motion blur length), two rows of the shape's own, and the box (aspect space, lower and
// upper corner) outside which the piece draws nothing.

vec3 unpm( vec4 c, vec3 fallback )
{
	return c.a > 1e-3 ? c.rgb / c.a : fallback;
}

float h21( vec2 p )
{
	p = fract( p * vec2( 123.34, 456.21 ) );
	p += dot( p, p + 45.32 );
	return fract( p.x * p.y );
}

void main()
{
	int i = int( gl_FragCoord.x );
	int row = int( gl_FragCoord.y );
	vec4 s0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
	vec4 s1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
	vec4 s2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	vec4 s3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
	float life = s1.r;
	float z = s3.r;
	vec2 centre = vec2( aspect * 0.5, 0.5 );
	float persp = DCAM / max( DCAM + z, 0.35 );  // nearer is bigger
	vec2 cp = centre + ( vec2( s0.x * aspect, s0.y ) - centre ) * persp;
	vec2 vP = vec2( s0.z * aspect, s0.w ) * persp;
	float spd = length( vP );
	float sz0 = s2.r * persp;
	float ext = sz0 * ( 1.0 + mStretch * spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

	float age = ( 1.0 - life ) * mLife;
	float ph = s2.g;
	float endB = 1.0 - smoothstep( 0.0, 0.5, life );  // end-of-life blur
	float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );

	// Flutter sways the origin sideways; motion blur over one frame of shutter squeezes
	// the piece along its direction of travel, which stretches it on screen.
	vec2 origin = cp + vec2( mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;
	float blurLen = spd * lastDt * 0.5 / max( sz, 1e-4 );
	mat2 squeeze = mat2( 1.0 );
	if( spd > 1e-4 && mShape != 3 && mShape != 6 )
	{
		vec2 e = vP / spd;
		squeeze -= outerProduct( e, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
	}
	if( mQuant > 0.5 )
	{
		// On a grid of the piece's own size, unsqueezed.
		float q = max( sz, 0.004 );
		origin = ( floor( cp / q ) + 0.5 ) * q;
		squeeze = mat2( 1.0 );
	}

	float ang = s1.b;
	float tilt = s3.b;
	if( mFlutW > 0.0 )
	{
		ang += 0.7 * sin( mFlutW * age + ph * 1.3 );
		tilt += 0.9 * sin( mFlutW * 0.7 * age + ph );
	}
	float ct = cos( tilt );
	float fore = max( abs( ct ), mShape == 2 ? 0.38 : 0.2 );  // foreshortening
	float ca = cos( ang );
	float sa = sin( ang );
	mat2 frame = mat2( ca, -sa, sa, ca ) / sz * squeeze;
	vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
	float dif = abs( dot( n, KEY ) );
	float backside = ct < 0.0 ? 0.62 : 1.0;
	bool shiny = mShape == 1 || mShape == 3 || mShape == 8;
	float highlight = shiny ? pow( max( dot( reflect( -KEY, n ), VIEW ), 0.0 ), 40.0 ) * 0.8 : 0.0;
	float nearFloor = exp( -max( s0.y - 0.03, 0.0 ) * 10.0 );
	float colourScale = 0.72 + 0.56 * fract( ph * 3.17 );
	float dim = z > 0.0 ? 1.0 - clamp( z * 0.18, 0.0, 0.45 ) : 1.0;  // far pieces are dimmer
	float dof = clamp( abs( z ) * 0.35, 0.0, 0.6 );
	float footprint = ( 1.0 - dof * 0.35 ) * ( smoothstep( 0.0, 0.3, life ) / ( 1.0 + blurLen * 0.3 ) );
	// Digital pieces blink: off in some 1/15-second steps.
	bool shown = life > 0.0 && !( mShape == 8 && h21( vec2( float( i ), floor( ptime * 15.0 ) ) ) < 0.18 );

	// The drop and the streak are drawn along the travel.
	vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, mShape == 3 ? -1.0 : 1.0 );
	float stretch = mShape == 3 ? 1.0 + mStretch * spd * 8.0 + blurLen : 1.0 + mStretch * spd * 14.0 + blurLen;
	mat2 travel = mat2( e.x / sz / stretch, -e.y / sz, e.y / sz / stretch, e.x / sz );
	vec4 atlasMiddle = texture( atlasTex, ( vec2( float( i % 12 ), float( i / 12 ) ) + 0.5 ) / GRID );
	vec4 shapeA = vec4( 0.0 );
	vec4 shapeB = vec4( 0.0 );
	if( mShape == 1 )
	{
		float nn = 3.0 + floor( fract( ph * 0.37 ) * 3.0 );
		shapeA = vec4( nn, cos( 3.14159 / nn ), 0.0, 0.0 );
	}
	else if( mShape == 3 )
	{
		shapeA = vec4( travel[0], travel[1] );
		shapeB = vec4( unpm( atlasMiddle, vec3( 0.6 ) ), 0.0 );
	}
	else if( mShape == 4 )
	{
		float rot = age * ( 0.6 + 0.4 * fract( ph ) );
		shapeA = vec4( vec2( cos( ph + rot ), sin( ph + rot ) ) * 0.45, vec2( cos( 1.7 * ph - rot ), sin( 1.7 * ph - rot ) ) * 0.4 );
		shapeB = vec4( 0.0, 0.0, 0.0, 1.0 / pow( 1.0 + mExpand * ( 1.0 - life ), 2.0 ) );  // same mass, bigger area
	}
	else if( mShape == 5 )
	{
		float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + ph * 5.0 );
		shapeB = vec4( mix( unpm( atlasMiddle, vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6, mix( 1.0, tw, mTwinkle ) );
	}
	else if( mShape == 6 )
	{
		float cool = smoothstep( 0.0, 1.0, age / max( mLife, 1e-3 ) );
		vec3 hot = mix( unpm( atlasMiddle, vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 ) * 1.8;
		shapeA = vec4( travel[0], travel[1] );
		shapeB = vec4( mix( hot, vec3( 1.0, 0.35, 0.08 ), cool * 0.6 ),
		               mix( 1.0, 0.7 + 0.3 * sin( ptime * 30.0 + ph * 7.0 ), mTwinkle ) );
	}
	else if( mShape == 7 )
	{
		shapeB = vec4( unpm( atlasMiddle, vec3( 0.7 ) ) * ( 0.8 + 0.4 * h21( vec2( float( i ), 3.0 ) ) ), 0.0 );
	}

	// How far from its centre the piece draws anything: within its reach, and within the
	// distance beyond which its footprint m stays at or below the 0.001 that is drawn.
	// The footprint is the shape's plus the end-of-life blob's, times `footprint`;
	// each is held below 0.0004 there. Local units are l (q for the drop and the streak,
	// the unrotated square for the digital shape); a screen distance d from the origin is
	// at least d / scale local units.
	float shapeLimit = 1e30;  // local units
	float scale = sz * ( 1.0 + blurLen );
	if( mShape == 0 ) shapeLimit = 0.72 + 0.14 + 0.08;  // the shard's largest radius
	else if( mShape == 1 ) shapeLimit = 0.82;
	else if( mShape == 2 ) shapeLimit = sqrt( 0.42 * 0.42 + 1.0 );  // half-width 0.42, half-length 1
	else if( mShape == 3 || mShape == 6 )
	{
		scale = sz * stretch;
		// The drop ends at |q| = 1; the streak lies within -1 < q.x < 0.3 and fades across.
		shapeLimit = mShape == 3 ? 1.0 : sqrt( 1.0 + log( max( footprint / 0.0004, 1.0 ) ) / 6.0 );
	}
	else if( mShape == 4 )
	{
		// Three lobes w exp(-k d^2) at distances 0, 0.45 and 0.4 from the origin, each held
		// below a third of the limit.
		float scaleAll = 3.0 * 0.32 * shapeB.a * footprint / 0.0004;
		shapeLimit = max( sqrt( log( max( scaleAll, 1.0 ) ) / 2.2 ),
		                  max( 0.45 + sqrt( log( max( scaleAll * 0.7, 1.0 ) ) / 3.0 ),
		                       0.4 + sqrt( log( max( scaleAll * 0.6, 1.0 ) ) / 3.5 ) ) );
	}
	else if( mShape == 7 ) shapeLimit = 1.0;
	else if( mShape == 8 )
	{
		scale = sz * sqrt( 2.0 );
		shapeLimit = 0.7;
	}
	// The blob: 0.35 endB exp(-1.6 |lf|^2) 0.85 at most, with |lf| >= |l|.
	float blobLimit = sqrt( log( max( 0.35 * 0.85 * endB * footprint / 0.0004, 1.0 ) ) / 1.6 );
	float drawn = max( shapeLimit * scale, blobLimit * sz * ( 1.0 + blurLen ) ) * 1.01 + length( origin - cp );
	float reach = shown ? min( ext, drawn ) : -1.0;
	// The box that holds all the piece draws: the square around that circle, and for the
	// drop and the streak, which lie along the travel, the box around their rectangle in q
	// (and the blob's square).
	vec2 boxLo = cp - reach;
	vec2 boxHi = cp + reach;
	if( mShape == 3 || mShape == 6 )
	{
		vec2 qLo = vec2( -1.0, mShape == 3 ? -1.0 : -sqrt( log( max( footprint / 0.0004, 1.0 ) ) / 6.0 ) );
		vec2 qHi = vec2( mShape == 3 ? 1.0 : 0.3, -qLo.y );
		vec2 along = e * sz * stretch;        // screen offset per unit of q.x
		vec2 across = vec2( -e.y, e.x ) * sz;  // per unit of q.y
		vec2 middle = along * ( qLo.x + qHi.x ) * 0.5 + across * ( qLo.y + qHi.y ) * 0.5;
		vec2 extent = ( abs( along ) * ( qHi.x - qLo.x ) + abs( across ) * ( qHi.y - qLo.y ) ) * 0.5 * 1.01;
		float blob = blobLimit * sz * ( 1.0 + blurLen ) * 1.01;
		boxLo = max( boxLo, origin + min( middle - extent, vec2( -blob ) ) );
		boxHi = min( boxHi, origin + max( middle + extent, vec2( blob ) ) );
	}

	float hgt = s0.y - 0.03;
	vec4 rows[9] = vec4[9](
		vec4( cp, reach, z < -0.05 ? 1.0 : 0.0 ),
		vec4( cp.x, max( 2.0 * sz0 * sz0, 1e-6 ), exp( -max( hgt, 0.0 ) * 12.0 ) * ( life >= 0.001 ? 1.0 : 0.0 ) * 0.5,
		      life > 0.0 ? hgt : 1.0 ),
		vec4( origin, fore, endB ),
		vec4( frame[0], frame[1] ),
		vec4( ( 0.34 + 0.8 * dif ) * backside, highlight, 0.25 * nearFloor, colourScale * dim ),
		vec4( footprint, ph, sz, blurLen ),
		shapeA,
		shapeB,
		vec4( boxLo, boxHi ) );
	fragColor = rows[row];
}
