
// ---------------------------------------------------------------- TeskFX common
// Shared by every effect: the engine's fields, memories and past frames, coordinates,
// hashes, noise, input access, volume shading and premultiplied output.

#define PI 3.14159265359
#define TAU 6.28318530718

uniform vec2 maxUV;           // uv -> input-texture coordinates
uniform sampler2D maskField;  // r mask, g small blur, b large blur, a luma
uniform vec2 fieldTexel;
uniform float beatClock;      // host bars elapsed
uniform sampler2D motionField;  // r motion history, g raw motion, b luma
uniform sampler2D physField;    // rg body velocity (uv/s), ba spring displacement (uv)
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;  // past frames, newest first
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
uniform sampler2D preTex;
uniform vec2 preTexel;

// ---- fields, memory and past frames (positions in uv, clamped to the picture)

vec4 motionAt( vec2 p ) { return texture( motionField, clamp( p, 0.0, 1.0 ) ); }
vec2 bodyVel( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).rg; }
vec2 inertiaD( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).ba; }

vec4 echoAt( int i, vec2 p )
{
	p = clamp( p, 0.0, 1.0 );
	if( i == 0 ) return texture( echoTex0, p );
	if( i == 1 ) return texture( echoTex1, p );
	if( i == 2 ) return texture( echoTex2, p );
	return texture( echoTex3, p );
}

// The texel under p, unfiltered; p = 1 stays on the last texel.
vec4 fxCell( sampler2D tex, vec2 p )
{
	ivec2 size = textureSize( tex, 0 );
	return texelFetch( tex, clamp( ivec2( p * vec2( size ) ), ivec2( 0 ), size - 1 ), 0 );
}

vec4 stateAt( vec2 p ) { return texture( stateTex, clamp( p, 0.0, 1.0 ) ); }
vec4 stateCell( vec2 p ) { return fxCell( stateTex, p ); }
vec4 preAt( vec2 p ) { return texture( preTex, clamp( p, 0.0, 1.0 ) ); }
vec4 preCell( vec2 p ) { return fxCell( preTex, p ); }

// ---- coordinates: P is aspect space, x 0..ASPECT(), y 0..1

float ASPECT() { return resolution.x / max( resolution.y, 1.0 ); }
float PX() { return 1.0 / max( resolution.y, 1.0 ); }
vec2 toP( vec2 uv ) { return vec2( uv.x * ASPECT(), uv.y ); }
vec2 toUV( vec2 P ) { return vec2( P.x / ASPECT(), P.y ); }
mat2 rot2( float a ) { return mat2( cos( a ), sin( a ), -sin( a ), cos( a ) ); }

// ---- hashes, all in 0..1

float hash11( float p )
{
	p = fract( p * 0.1031 );
	p *= p + 33.33;
	p *= p + p;
	return fract( p );
}

float hash21( vec2 p )
{
	vec3 p3 = fract( p.xyx * 0.1031 );
	p3 += dot( p3, p3.yzx + 33.33 );
	return fract( ( p3.x + p3.y ) * p3.z );
}

vec2 hash22( vec2 p )
{
	vec3 p3 = fract( p.xyx * vec3( 0.1031, 0.1030, 0.0973 ) );
	p3 += dot( p3, p3.yzx + 33.33 );
	return fract( ( p3.xx + p3.yz ) * p3.zy );
}

vec3 hash32( vec2 p )
{
	vec3 p3 = fract( p.xyx * vec3( 0.1031, 0.1030, 0.0973 ) );
	p3 += dot( p3, p3.yxz + 33.33 );
	return fract( ( p3.xxy + p3.yzz ) * p3.zyx );
}

// ---- noise

float vnoise( vec2 p )
{
	vec2 i = floor( p );
	vec2 f = fract( p );
	vec2 u = f * f * ( 3.0 - 2.0 * f );
	float a = hash21( i );
	float b = hash21( i + vec2( 1.0, 0.0 ) );
	float c = hash21( i + vec2( 0.0, 1.0 ) );
	float d = hash21( i + vec2( 1.0, 1.0 ) );
	return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y );
}

vec3 fxMod289( vec3 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 fxMod289( vec4 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 fxPermute( vec4 x ) { return fxMod289( ( ( x * 34.0 ) + 1.0 ) * x ); }
vec4 fxTaylorInvSqrt( vec4 r ) { return 1.79284291400159 - 0.85373472095314 * r; }

// 3D simplex noise, about -1..1.
float snoise( vec3 v )
{
	const vec2 C = vec2( 1.0 / 6.0, 1.0 / 3.0 );
	const vec4 D = vec4( 0.0, 0.5, 1.0, 2.0 );

	// First corner and the other three corners of the simplex
	vec3 i = floor( v + dot( v, C.yyy ) );
	vec3 x0 = v - i + dot( i, C.xxx );
	vec3 g = step( x0.yzx, x0.xyz );
	vec3 l = 1.0 - g;
	vec3 i1 = min( g.xyz, l.zxy );
	vec3 i2 = max( g.xyz, l.zxy );
	vec3 x1 = x0 - i1 + C.xxx;
	vec3 x2 = x0 - i2 + C.yyy;
	vec3 x3 = x0 - D.yyy;

	// Permutations
	i = fxMod289( i );
	vec4 p = fxPermute( fxPermute( fxPermute(
	             i.z + vec4( 0.0, i1.z, i2.z, 1.0 ) )
	           + i.y + vec4( 0.0, i1.y, i2.y, 1.0 ) )
	           + i.x + vec4( 0.0, i1.x, i2.x, 1.0 ) );

	// Gradients from a 7 x 7 grid
	float n_ = 0.142857142857;
	vec3 ns = n_ * D.wyz - D.xzx;
	vec4 j = p - 49.0 * floor( p * ns.z * ns.z );
	vec4 x_ = floor( j * ns.z );
	vec4 y_ = floor( j - 7.0 * x_ );
	vec4 x = x_ * ns.x + ns.yyyy;
	vec4 y = y_ * ns.x + ns.yyyy;
	vec4 h = 1.0 - abs( x ) - abs( y );
	vec4 b0 = vec4( x.xy, y.xy );
	vec4 b1 = vec4( x.zw, y.zw );
	vec4 s0 = floor( b0 ) * 2.0 + 1.0;
	vec4 s1 = floor( b1 ) * 2.0 + 1.0;
	vec4 sh = -step( h, vec4( 0.0 ) );
	vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
	vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
	vec3 p0 = vec3( a0.xy, h.x );
	vec3 p1 = vec3( a0.zw, h.y );
	vec3 p2 = vec3( a1.xy, h.z );
	vec3 p3 = vec3( a1.zw, h.w );
	vec4 norm = fxTaylorInvSqrt( vec4( dot( p0, p0 ), dot( p1, p1 ), dot( p2, p2 ), dot( p3, p3 ) ) );
	p0 *= norm.x;
	p1 *= norm.y;
	p2 *= norm.z;
	p3 *= norm.w;

	// Mix the corner contributions
	vec4 m = max( 0.6 - vec4( dot( x0, x0 ), dot( x1, x1 ), dot( x2, x2 ), dot( x3, x3 ) ), 0.0 );
	m = m * m;
	return 42.0 * dot( m * m, vec4( dot( p0, x0 ), dot( p1, x1 ), dot( p2, x2 ), dot( p3, x3 ) ) );
}

float fbm2( vec2 p )
{
	float sum = 0.0;
	float amp = 0.5;
	for( int k = 0; k < 5; k++ )
	{
		sum += amp * vnoise( p );
		amp *= 0.5;
		p = rot2( 0.5 ) * p * 2.03 + 11.7;
	}
	return sum / 0.96875;
}

float fbm3( vec3 p )
{
	float sum = 0.0;
	float amp = 0.5;
	for( int k = 0; k < 4; k++ )
	{
		sum += amp * snoise( p );
		amp *= 0.5;
		p = p * 2.02 + vec3( 5.1, 1.7, 9.3 );
	}
	return 0.5 + 0.5 * sum / 0.9375;
}

// ---- colour and input

float luma( vec3 col ) { return dot( col, vec3( 0.299, 0.587, 0.114 ) ); }

// The input, premultiplied, at uv. Every sample stays at least half a texel (of the
// allocated texture) inside the visible picture on each axis, so linear filtering never
// blends in the padding or, under GL_REPEAT, the opposite edge. It reads the base level
// only: a host's mipmaps would otherwise blur the picture wherever the sample positions
// jump (the edges of a piece) or shrink it.
vec4 srcPM( vec2 p )
{
	vec2 halfTexel = 0.5 / vec2( textureSize( inputTexture, 0 ) );
	vec2 inside = max( min( maxUV, vec2( 1.0 ) ) - halfTexel, halfTexel );
	return textureLod( inputTexture, clamp( p * maxUV, halfTexel, inside ), 0.0 );
}

vec3 srcRGB( vec2 p )
{
	vec4 s = srcPM( p );
	return s.a > 1e-4 ? s.rgb / s.a : vec3( 0.0 );
}

// The subject mask at full resolution, keyed as Scope and Mask_Source say.
float maskAt( vec2 p )
{
	if( Scope < 0.5 ) return 1.0;
	if( Mask_Source > 0.5 )
	{
		float keep = srcPM( p ).a >= 1e-4 ? 1.0 : 0.0;
		return smoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( srcRGB( p ) ) ) * keep;
	}
	return srcPM( p ).a;
}

vec4 field( vec2 p ) { return texture( maskField, clamp( p, 0.0, 1.0 ) ); }

// ---- volume: the blurred mask as a domed height field, lit

// The field at uv and its slopes across two texels either side: gB of the body height
// 0.65 b + 0.35 g, gL of the luma (inside the subject only), gM of the mask outline.
void fxFieldSlopes( vec2 uv, out vec4 F, out vec2 gB, out vec2 gL, out vec2 gM )
{
	vec2 e = fieldTexel * 2.0;
	F = field( uv );
	vec4 dx = field( uv + vec2( e.x, 0.0 ) ) - field( uv - vec2( e.x, 0.0 ) );
	vec4 dy = field( uv + vec2( 0.0, e.y ) ) - field( uv - vec2( 0.0, e.y ) );
	gB = vec2( 0.65 * dx.b + 0.35 * dx.g, 0.65 * dy.b + 0.35 * dy.g );
	gL = vec2( dx.a, dy.a ) * ( F.r >= 0.2 ? 1.0 : 0.0 );
	gM = vec2( dx.r, dy.r );
}

// Light shading of straight colour by the subject's shape and luma relief; an even field
// (inside the subject, or no subject at all) leaves the colour as it is.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
	if( amt <= 0.001 ) return col;
	vec4 F;
	vec2 gB, gL, gM;
	fxFieldSlopes( uv, F, gB, gL, gM );
	vec3 N = normalize( vec3( -( gB * 7.0 + gM * 1.2 + gL * 1.8 ), 1.0 ) );

	vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
	vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );
	float flatD = 0.3 + Ld.z;
	float flatS = pow( H.z, 40.0 );
	float dif = ( 0.3 + clamp( dot( N, Ld ), 0.0, 1.0 ) ) / flatD;
	float rim = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 1.6 );
	float spc = max( pow( clamp( dot( N, H ), 0.0, 1.0 ), 40.0 ) - flatS, 0.0 );
	float ao = 1.0 - F.b < 0.02 ? 1.0 : smoothstep( 0.0, 0.6, F.b ) * 0.45 + 0.55;

	vec3 lit = col * dif * ao + ( col * 0.6 + 0.4 ) * rim * 0.7 + vec3( spc ) * 0.55;
	return mix( col, lit, amt * smoothstep( 0.02, 0.25, F.r + F.g * 0.5 ) );
}

vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
	vec3 col = pm.a > 1e-4 ? pm.rgb / pm.a : vec3( 0.0 );
	return vec4( vol3D( col, uv, amt ) * pm.a, pm.a );
}

// Gradient of field channel ch in uv units, pointing into the subject.
vec2 fieldGrad( vec2 p, int ch )
{
	vec2 e = fieldTexel * 1.5;
	return vec2( field( p + vec2( e.x, 0.0 ) )[ch] - field( p - vec2( e.x, 0.0 ) )[ch],
	             field( p + vec2( 0.0, e.y ) )[ch] - field( p - vec2( 0.0, e.y ) )[ch] ) / ( 2.0 * e );
}

// ---- gradients and premultiplied output

vec3 grad4( float t, vec3 c0, vec3 c1, vec3 c2, vec3 c3 )
{
	t = clamp( t, 0.0, 1.0 ) * 3.0;
	if( t < 1.0 ) return mix( c0, c1, t );
	if( t < 2.0 ) return mix( c1, c2, t - 1.0 );
	return mix( c2, c3, t - 2.0 );
}

// Colour of an integer 0xRRGGBB.
vec3 hex( int h )
{
	return vec3( float( ( h >> 16 ) & 255 ), float( ( h >> 8 ) & 255 ), float( h & 255 ) ) / 255.0;
}

vec4 outPM( vec3 col, float a )
{
	a = clamp( a, 0.0, 1.0 );
	return vec4( clamp( col, 0.0, 1.0 ) * a, a );
}

// The final guard of every effect: valid premultiplied colour, transparent if not finite.
vec4 safePM( vec4 x )
{
	if( any( isnan( x ) ) || any( isinf( x ) ) ) return vec4( 0.0 );
	float a = clamp( x.a, 0.0, 1.0 );
	return vec4( min( clamp( x.rgb, 0.0, 1.0 ), vec3( a ) ), a );
}

vec4 over( vec4 top, vec4 under ) { return top + under * ( 1.0 - top.a ); }

// ---------------------------------------------------------------- end common

// Body velocity in P units per second.
vec2 bodyVelP( vec2 p )
{
	vec2 v = bodyVel( p ) * 1.6;
	return vec2( v.x * ASPECT(), v.y );
}

// Inertial spring lag in P units, scaled by Inertia.
vec2 inertiaP( vec2 p )
{
	vec2 d = inertiaD( p );
	return vec2( d.x * ASPECT(), d.y ) * Inertia;
}

// A lit, slightly lumpy tube along the subject's outline (the level cb of the wide blur),
// premultiplied.
vec4 rimTube3( vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy )
{
	if( width <= 0.001 ) return vec4( 0.0 );
	float hw = 0.05 + 0.14 * width;
	float cb = 0.5 + inset * 0.2;
	vec2 pp = uv * vec2( resolution.x / resolution.y, 1.0 );
	float nz = ( fbm2( pp * 7.0 + vec2( 0.0, time * 0.1 ) ) - 0.5 ) * lumpy * 1.2;
	float w = 1.0 - abs( field( uv ).b - cb ) / hw + nz;
	if( w <= 0.0 ) return vec4( 0.0 );

	vec2 e = fieldTexel * 1.5;
	float wx = abs( field( uv + vec2( e.x, 0.0 ) ).b - cb ) - abs( field( uv - vec2( e.x, 0.0 ) ).b - cb );
	float wy = abs( field( uv + vec2( 0.0, e.y ) ).b - cb ) - abs( field( uv - vec2( 0.0, e.y ) ).b - cb );
	float prof = sqrt( clamp( w, 0.0, 1.0 ) );
	vec3 N = normalize( vec3( vec2( wx, wy ) / hw * 5.0 / max( prof, 0.2 ) + vec2( nz ) * 0.6, 1.0 ) );

	vec3 Ld = normalize( vec3( -0.4, 0.6, 0.7 ) );
	float df = max( dot( N, Ld ), 0.0 );
	float sp = pow( max( dot( reflect( -Ld, N ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 20.0 + 60.0 * gloss );
	float fr = ( 1.0 - N.z ) * ( 1.0 - N.z );
	vec3 colour = mix( c0, c1, df ) * ( 0.45 + 0.7 * df ) + hi * sp * ( 0.4 + gloss ) + c1 * fr * 0.35;
	float al = smoothstep( 0.0, 0.15, w );
	return vec4( colour * al, al );
}

// Full 2D-to-3D conversion of premultiplied effect colour: relief lighting of the subject,
// a tube along its outline and a drop shadow behind it.
vec4 make3DPM( vec4 fx, vec2 uv, float relief, float edge, float shadow )
{
	vec4 F;
	vec2 gB, gL, gM;
	fxFieldSlopes( uv, F, gB, gL, gM );
	vec3 N = normalize( vec3( -( gB * 7.5 + gL * 2.2 ) * relief, 1.0 ) );

	vec3 col = fx.a > 1e-4 ? fx.rgb / fx.a : vec3( 0.0 );
	float cm = max( col.r, max( col.g, col.b ) );
	vec3 hue = cm > 1e-3 ? col / cm : vec3( 1.0 );

	// A warm key that swings with the body's motion, so reflections slide as on a turning object.
	vec2 bv = bodyVel( uv ) * 1.6;
	vec3 Lk = normalize( vec3( -0.45 - bv.x * 0.5, 0.62 - bv.y * 0.5, 0.62 ) );
	vec3 Lr = normalize( vec3( 0.75, 0.25, -0.35 ) );
	vec3 Lf = normalize( vec3( 0.5, -0.3, 0.8 ) );
	vec3 V = vec3( 0.0, 0.0, 1.0 );
	float dk = max( dot( N, Lk ), 0.0 );
	float df = max( dot( N, Lf ), 0.0 );
	float wrapR = clamp( ( dot( N, Lr ) + 0.55 ) / 1.55, 0.0, 1.0 );
	float fres = pow( 1.0 - max( N.z, 0.0 ), 2.5 );
	vec3 Hk = normalize( Lk + V );
	float coat = pow( max( dot( N, Hk ), 0.0 ), 110.0 );
	float broad = pow( max( dot( N, Hk ), 0.0 ), 14.0 );
	float ao = mix( 0.55, 1.0, smoothstep( 0.45, 0.92, F.b ) );

	vec3 lit = col * ( vec3( 1.0, 0.96, 0.9 ) * dk + vec3( 0.75, 0.85, 1.0 ) * df * 0.28 + 0.4 ) * ao
	         + vec3( 1.0, 0.97, 0.92 ) * ( coat * 0.95 + broad * 0.18 )
	         + mix( vec3( 0.65, 0.8, 1.0 ), hue, 0.65 ) * fres * wrapR * 0.9;
	lit = 1.0 - exp( -lit * 1.7 );
	lit = mix( vec3( luma( lit ) ), lit, 1.18 );
	vec4 r = vec4( mix( col, lit, clamp( relief * 1.1, 0.0, 1.0 ) ) * fx.a, fx.a );

	// The tube takes the effect's own colour, or the input's just inside the outline.
	vec2 g = fieldGrad( uv, 2 );
	vec2 inward = length( g ) > 1e-3 ? normalize( g ) * 0.015 : vec2( 0.0 );
	vec4 s = srcPM( uv + inward );
	vec3 tint = fx.a > 0.25 ? col : ( s.a > 1e-3 ? s.rgb / s.a : vec3( 0.6 ) );
	vec4 rim = rimTube3( uv, edge, tint * 0.3, tint * 1.15 + 0.05, vec3( 1.0 ), 0.9, 0.35, 0.55 );
	vec4 res = over( rim, r );

	// Shadow, so the figure floats just off the background.
	float sh = smoothstep( 0.05, 0.55, field( uv + vec2( -0.02, 0.032 ) ).b ) * 0.55
	         + smoothstep( 0.3, 0.6, field( uv + vec2( -0.004, 0.006 ) ).b ) * 0.35;
	return over( res, vec4( 0.0, 0.0, 0.0, clamp( sh * shadow, 0.0, 0.9 ) * ( 1.0 - res.a ) ) );
}

// Lays the premultiplied overlay hud onto straight colour col with coverage alpha.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
	float na = hud.a + alpha * ( 1.0 - hud.a );
	if( na > 1e-4 ) col = ( hud.rgb + col * alpha * ( 1.0 - hud.a ) ) / na;
	alpha = na;
}
