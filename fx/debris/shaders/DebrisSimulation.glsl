#version 410 core
// One debris piece per texel column: reads the piece's state, integrates it over one
// frame (or tries to spawn it when dead) and writes the four values of `stage`. All four
// stage draws compute the same new state.
//
// Positions are in frame texture coordinates (y up), velocities per second; aspect
// space multiplies x by `aspect` so that lengths and directions are isotropic.
uniform sampler2D fxTex;      // effect output, premultiplied
uniform sampler2D s0Tex;      // position xy, velocity xy
uniform sampler2D s1Tex;      // life, gravity, angle, spin
uniform sampler2D s2Tex;      // size, phase seed, spawned flag, life scale
uniform sampler2D s3Tex;      // depth z, depth velocity, tilt, tilt speed
uniform sampler2D physTex;    // rg body velocity
uniform sampler2D fieldTex;   // r mask, g small blur, b large blur
uniform sampler2D motionTex;  // r motion history
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform int stage;
uniform float aspect;

uniform float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip;
uniform float mTurb, mSizeBy, mRest, mFric, mCollide, mFloor;

in vec2 uv;
out vec4 fragColor;

const float PI = 3.14159;
const float GRAD_STEP = 0.004;
const int SPAWN_CANDIDATES = 24;

float h21( vec2 p )
{
	p = fract( p * vec2( 123.34, 456.21 ) );
	p += dot( p, p + 45.32 );
	return fract( p.x * p.y );
}

// Central difference of the mask field's large blur: points into the subject.
vec2 maskGradient( vec2 p )
{
	return vec2( texture( fieldTex, p + vec2( GRAD_STEP, 0.0 ) ).b - texture( fieldTex, p - vec2( GRAD_STEP, 0.0 ) ).b,
	             texture( fieldTex, p + vec2( 0.0, GRAD_STEP ) ).b - texture( fieldTex, p - vec2( 0.0, GRAD_STEP ) ).b );
}

bool finite4( vec4 v )
{
	uvec4 exponent = ( floatBitsToUint( v ) >> 23u ) & 0xFFu;
	return all( notEqual( exponent, uvec4( 255u ) ) );
}

void main()
{
	int i = int( gl_FragCoord.x );
	float fi = float( i );
	vec4 s0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
	vec4 s1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
	vec4 s2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	vec4 s3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );

	vec2 pos = s0.xy;
	vec2 vel = s0.zw;
	float life = s1.r;
	float grav = s1.g;
	float ang = s1.b;
	float spin = s1.a;
	float size = s2.r;
	float phase = s2.g;
	float spawned = 0.0;
	float lifeScale = s2.a > 0.1 ? s2.a : 1.0;
	float z = s3.r;
	float zVel = s3.g;
	float tilt = s3.b;
	float tiltVel = s3.a;
	vec2 toAspect = vec2( aspect, 1.0 );
	vec2 fromAspect = vec2( 1.0 / aspect, 1.0 );
	float sizeMid = ( mSizeMin + mSizeMax ) * 0.5;

	if( life > 0.0 )
	{
		// Linear drag towards terminal velocity, solved exactly over dt.
		float tau = mTau * clamp( size / max( sizeMid, 1e-4 ), 0.35, 2.8 );
		float k = exp( -dt / tau );
		vec2 gv = vec2( 0.0, -grav * tau );
		vec2 vOld = vel;
		vel = gv + ( vOld - gv ) * k;
		vel += vec2( h21( vec2( fi, seed ) ) - 0.5, h21( vec2( seed, fi + 5.0 ) ) - 0.5 ) * mTurb * fromAspect * sqrt( dt ) * 4.0;
		pos += gv * dt + ( vOld - gv ) * tau * ( 1.0 - k );
		float age = ( 1.0 - life ) * mLife;

		// The body: only pieces at its depth, and not in their first moments.
		if( mCollide > 0.0 && age > 0.08 && abs( z ) < 0.28 )
		{
			vec4 field = texture( fieldTex, pos );
			if( field.r > 0.5 )
			{
				vec2 g = maskGradient( pos );
				vec2 gP = vec2( g.x / aspect, g.y );
				float gLen = length( gP );
				if( gLen > 1e-6 )
				{
					vec2 n = -gP / gLen;
					vec2 vP = vel * toAspect;
					vec2 bP = texture( physTex, pos ).rg * 1.6 * toAspect;
					vec2 vr = vP - bP;
					float vn = dot( vr, n );
					if( vn < 0.0 )
					{
						vec2 vt = vr - vn * n;
						float r = mRest * mCollide;
						float fr = mFric * mCollide;
						vr = -r * vn * n + vt * ( 1.0 - fr );
						spin += ( vt.x * n.y - vt.y * n.x ) * 40.0 * fr;
						tiltVel += abs( vn ) * 6.0 * fr;
						vP = bP + vr;
						vel = vP * fromAspect;
					}
					float penetration = max( ( field.g - 0.5 ) * 0.03, 0.0 ) + 0.004;
					pos += n * fromAspect * penetration * mCollide;
				}
			}
		}

		// The floor: bounce, settle, slide and lie down flat.
		if( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
		{
			float floorY = 0.03 + size * 0.5;
			if( pos.y < floorY )
			{
				pos.y = floorY;
				if( vel.y < 0.0 )
				{
					vel.y = -vel.y * mRest;
					if( vel.y < 0.06 ) vel.y = 0.0;
					vel.x *= 1.0 - mFric * 0.7;
					spin *= 0.4;
					tiltVel *= 0.3;
				}
				vel.x *= exp( -dt * 6.0 * mFric );
				tilt = mix( tilt, floor( tilt / PI + 0.5 ) * PI, 0.25 );
			}
		}

		if( mCollide > 0.0 )
		{
			if( pos.x < 0.0 && vel.x < 0.0 ) { pos.x = 0.0; vel.x = -vel.x * mRest; }
			if( pos.x > 1.0 && vel.x > 0.0 ) { pos.x = 1.0; vel.x = -vel.x * mRest; }
		}

		zVel *= k;
		z = clamp( z + zVel * dt, -1.1, 3.0 );
		ang += spin * dt;
		spin *= exp( -dt / 1.5 );
		tilt += tiltVel * dt;
		tiltVel *= exp( -dt / 2.0 );
		life -= dt / ( mLife * lifeScale );
		if( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 ) life = 0.0;
	}
	else if( h21( vec2( fi, seed ) ) < min( amount * 0.6 * mSpawn, 0.95 ) )
	{
		// A free slot looks for a moving edge of the subject (or a drip site).
		for( int c = 0; c < SPAWN_CANDIDATES; ++c )
		{
			float fc = float( c );
			vec2 q = vec2( h21( vec2( fi * 1.37 + fc, seed * 1.1 ) ), h21( vec2( fc * 2.11 + fi, seed * 1.7 + 3.0 ) ) );
			vec2 bv = texture( physTex, q ).rg * 1.6;
			float speed = length( bv * toAspect );
			float edge = 1.0 - abs( texture( fieldTex, q ).b - 0.5 ) * 2.0;
			float motion = useMotion > 0.5 ? texture( motionTex, q ).r : 1.0;
			if( edge < 0.35 || motion < 0.3 || texture( fxTex, q ).a < 0.6 ) continue;
			vec2 g = maskGradient( q );
			float gLen = length( g );
			vec2 nOut = gLen > 1e-5 ? -g / gLen : vec2( 0.0 );
			bool drip = mDrip > 0.0 && nOut.y < -0.55 && speed < 0.15;
			if( speed < 0.15 && !drip ) continue;
			if( drip && h21( vec2( fi + 3.0, seed * 2.3 ) ) > 0.25 ) continue;

			vec4 hh = vec4( h21( vec2( fi, seed + 7.0 ) ), h21( vec2( fi + 9.0, seed ) ),
			                h21( vec2( seed, fi * 3.0 ) ), h21( vec2( seed * 0.7, fi + 11.0 ) ) );
			float strength = smoothstep( 0.15, 1.2, speed );  // gentle to violent move
			vec2 inherited = bv * mInherit * inertia;
			pos = q;
			z = 0.0;
			life = 1.0;
			ang = 0.0;
			tilt = 0.0;
			if( drip )
			{
				vel = vec2( 0.0, -0.05 );
				zVel = 0.0;
			}
			else
			{
				vel = inherited + nOut * ( mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strength ) ) * fromAspect * inertia
				    + ( hh.xy - 0.5 ) * vec2( 0.14 / aspect, 0.14 ) * ( 0.5 + strength );
				zVel = ( hh.w - 0.5 ) * 2.0 * ( mPop * 1.8 + 0.15 ) * ( 0.4 + strength ) * inertia;
			}
			grav = ( mG >= 0.0 && mG < 0.5 ) ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
			spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strength );
			tiltVel = ( hh.z - 0.5 ) * 2.0 * ( mSpin * 1.2 + 0.4 ) * ( 0.4 + strength );
			float sizeTarget = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
			size = mix( sizeMid, sizeTarget, strength * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z );
			size *= exp( ( hh.w - 0.5 ) * 1.9 );
			size = clamp( size, 0.4 * mSizeMin, 2.0 * mSizeMax );
			// Light pieces are flung harder, heavy ones lag.
			float mass = clamp( size / max( sizeMid, 1e-4 ), 0.4, 2.5 );
			if( !drip ) vel = ( vel - inherited ) / sqrt( mass ) + inherited * ( 0.7 + 0.6 * fract( hh.y * 5.3 ) );
			lifeScale = 0.6 + 0.8 * fract( hh.x * 7.31 + hh.w );
			phase = hh.x * 97.0;
			spawned = 1.0;
			break;
		}
	}

	vec4 o0 = vec4( pos, vel );
	vec4 o1 = vec4( max( life, 0.0 ), grav, ang, spin );
	vec4 o2 = vec4( size, phase, spawned, lifeScale );
	vec4 o3 = vec4( z, zVel, tilt, tiltVel );
	// A piece whose state is no longer a number leaves as a cleared, dead slot.
	if( !( finite4( o0 ) && finite4( o1 ) && finite4( o2 ) && finite4( o3 ) ) )
	{
		o0 = o1 = o2 = o3 = vec4( 0.0 );
	}
	fragColor = stage == 0 ? o0 : stage == 1 ? o1 : stage == 2 ? o2 : o3;
}
